#pragma once

// The options window's texts, the same on both platforms.

namespace ondrel {

inline constexpr char OptionsWindowTitle[] = "Ondrel オプションウィンドウ";
inline constexpr char GainLabel[] = "増幅コントロール";
inline constexpr char RedrawLowLabel[] = "描画速度 1/2 (Ver 1.3 シミュレート)";
inline constexpr char OnFilterLabel[] = "sin 窓を適用する";
inline constexpr char SmoothingLabel[] = "値減算処理モード";
inline constexpr const char* SmoothingLabels[] = {"リアルタイム (処理なし)", "平均値減算",
                                                  "定量値減算"};
inline constexpr const char* SpeedLabels[] = {"高速", "低速"};
inline constexpr char SpectrumLabel[] = "スペクトラムアナライザ";
inline constexpr char LeftReversalLabel[] = "左チャンネル反転";
inline constexpr char RightReversalLabel[] = "右チャンネル反転";

// The colour styles in their order: the index is the style number.
inline constexpr const char* StyleNames[] = {
    "クラシック表示",
    "White - Black",
    "White - Dark Black",
    "火焔",
    "水のしぶき",
    "カラーグラデーション - 1",
    "カラーグラデーション - 2",
    "カラーグラデーション - 3",
    "カラーグラデーション - 4",
};

inline constexpr int GainMaximum = 1000;

} // namespace ondrel
