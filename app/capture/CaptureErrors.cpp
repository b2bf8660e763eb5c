#include "app/capture/CaptureErrors.h"

#include "app/capture/CaptureDevice.h"
#include "language/UiText.h"

namespace ondrel {

const char* CaptureErrorMessage(int result) {
    switch (result) {
    case CaptureBadDeviceId:
        return Translated(SourceText("エラーが発生しました。\n\nエラー内容：MMSYSERR_BADDEVICEID\n"
                                     "指定されたデバイス識別子は範囲外です。"));
    case CaptureAllocated:
        return Translated(SourceText(
            "エラーが発生しました。\n\nエラー内容：MMSYSERR_ALLOCATED\n"
            "指定されたリソースはすでに割り当てられています。\n\n"
            "ほかのプログラム(例：インスタントメッセンジャー等）が\n"
            "録音を開始していないかどうかを確認の上、\nプログラムを再起動してください。"));
    case CaptureNoDriver:
        return Translated(SourceText("エラーが発生しました。\n\nエラー内容：MMSYSERR_NODRIVER\n"
                                     "デバイスドライバが存在しません。\n\n"
                                     "録音機能に対応したサウンドデバイスが\n"
                                     "お使いのコンピュータから検出されませんでした。\n"
                                     "録音機能のついたデバイスを接続の上、再度お試しください。"));
    case CaptureNoMemory:
        return Translated(
            SourceText("エラーが発生しました。\n\nエラー内容：MMSYSERR_NOMEM\n"
                       "メモリを割り当てられないか、またはロックできません。\n\n"
                       "内部で致命的なエラーが発生しました。\n制作元へご連絡ください。"));
    case CaptureBadFormat:
        return Translated(SourceText(
            "エラーが発生しました。\n\nエラー内容：WAVERR_BADFORMAT\n"
            "サポートされていないウェーブフォームオーディオ形式でオープンしようとしました。\n\n"
            "お使いの環境では、現在のバージョンはご利用いただけません。\n\n"
            "制作元まで[WAVERR_BADFORMAT]エラーが発生したことをご連絡ください。"));
    default:
        return nullptr;
    }
}

const char* PlaybackCaptureErrorMessage() {
    // "The sound being played cannot be recorded: the output device's sound could not be
    // recorded. Switching to recording from the recording device."
    return Translated(
        SourceText("エラーが発生しました。\n\nエラー内容：再生中の音を録音できません。\n"
                   "出力デバイスの音を録音できませんでした。\n\n"
                   "録音デバイスからの録音に切り替えます。"));
}

const char* ProgramCaptureErrorMessage() {
    // "One program's sound cannot be recorded: this system cannot record the sound of a single
    // program. Switching to recording what is playing."
    return Translated(
        SourceText("エラーが発生しました。\n\nエラー内容：プログラムの音を録音できません。\n"
                   "この環境では、一つのプログラムの音だけを録音することはできません。\n\n"
                   "再生中の音の録音に切り替えます。"));
}

} // namespace ondrel
