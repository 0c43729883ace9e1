// TScreen: the screen object. Its Cursor is one screen-wide value (not a count of requests): the
// last value set is the cursor shown over every window of the program, at once.
#pragma once

#include <cstdint>

#include "db/Component.h"

using TCursor = std::int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHandPoint = -21;

class TScreen : public TComponent {
  public:
    explicit TScreen(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    ~TScreen() override;
    QString ClassName() const override { return QStringLiteral("TScreen"); }

    TCursor Cursor() const { return cursor_; }
    // crDefault gives back the normal cursor of whatever is under the mouse; any other value
    // shows that shape everywhere until the next change.
    void SetCursor(TCursor cursor);

  private:
    TCursor cursor_ = crDefault;
};
