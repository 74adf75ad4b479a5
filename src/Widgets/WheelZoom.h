#pragma once
// The zoom factor of one wheel event over a tool slot's preview.

// Zoom and pan are multiplied by 1 - d / 1000, where d is the wheel delta in
// eighths of a degree (120 a notch), a tenth of it with fine (Shift). One
// event of an accelerated or high-resolution wheel can carry many notches at
// once, which would make that factor zero or negative and collapse or mirror
// the preview; the factor is therefore kept within
// [MinWheelZoomFactor, MaxWheelZoomFactor], which every event of up to 7.5
// notches stays inside unchanged.
constexpr float MinWheelZoomFactor = 0.1f;
constexpr float MaxWheelZoomFactor = 10.0f;
float wheelZoomFactor(float delta, bool fine);
