// The progress window's client area and the label inside it, in pixels at 96 dots per inch:
// the same on every desktop.
#pragma once

namespace du::window_layout {

constexpr int kClientWidth = 334;
constexpr int kClientHeight = 19;
constexpr int kLabelLeft = 8;
constexpr int kLabelTop = 0;
constexpr int kLabelWidth = 325;
constexpr int kLabelHeight = 17;

}  // namespace du::window_layout
