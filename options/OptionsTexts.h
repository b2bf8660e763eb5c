#pragma once

// The options window's texts, the same on both platforms: the source texts, which a frontend
// shows through Translated.

#include "language/UiText.h"

namespace ondrel {

inline constexpr const char* OptionsWindowTitle = SourceText("Ondrel オプションウィンドウ");
inline constexpr const char* GainLabel = SourceText("増幅コントロール");
inline constexpr const char* RedrawLowLabel = SourceText("描画速度 1/2 (Ver 1.3 シミュレート)");
inline constexpr const char* OnFilterLabel = SourceText("sin 窓を適用する");
inline constexpr const char* SmoothingLabel = SourceText("値減算処理モード");
inline constexpr const char* SmoothingLabels[] = {
    SourceText("リアルタイム (処理なし)"),
    SourceText("平均値減算"),
    SourceText("定量値減算"),
};
inline constexpr const char* SpeedLabels[] = {SourceText("高速"), SourceText("低速")};
inline constexpr const char* SpectrumLabel = SourceText("スペクトラムアナライザ");
inline constexpr const char* LeftReversalLabel = SourceText("左チャンネル反転");
inline constexpr const char* RightReversalLabel = SourceText("右チャンネル反転");

// The colour styles in their order: the index is the style number. The English names are
// their own translations and stay as they are.
inline constexpr const char* StyleNames[] = {
    SourceText("クラシック表示"),
    "White - Black",
    "White - Dark Black",
    SourceText("火焔"),
    SourceText("水のしぶき"),
    SourceText("カラーグラデーション - 1"),
    SourceText("カラーグラデーション - 2"),
    SourceText("カラーグラデーション - 3"),
    SourceText("カラーグラデーション - 4"),
};

inline constexpr int GainMaximum = 1000;

} // namespace ondrel
