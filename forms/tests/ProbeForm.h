// Test helper: a window class whose layout each test chooses, two buttons, and a component that
// records its own destruction.
#pragma once

#include <functional>

#include "forms/TButton.h"
#include "forms/TForm.h"

class TProbeForm : public TForm {
  public:
    using TForm::TForm;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    int clicks2 = 0;
};

// Sets *flag when destroyed.
class TDestroyProbe : public TComponent {
  public:
    TDestroyProbe(TComponent* owner, bool* flag) : TComponent(owner), flag_(flag) {}
    ~TDestroyProbe() override { *flag_ = true; }

  private:
    bool* flag_;
};

// What the next TProbeForm's layout adds after its two buttons (set by each test).
inline std::function<void(TProbeForm&)>& NextProbeLayout() {
    static std::function<void(TProbeForm&)> layout;
    return layout;
}

inline void ApplyLayout(TProbeForm& form) {
    form.SetCaption(QStringLiteral("probe"));
    form.SetClientSize(300, 200);
    form.SetPosition(poScreenCenter);
    form.Button1 = new TButton(&form);
    form.Button1->SetParent(&form);
    form.Button1->SetBounds(10, 10, 100, 25);
    form.Button2 = new TButton(&form);
    form.Button2->SetParent(&form);
    form.Button2->SetBounds(10, 40, 100, 25);
    form.Button2->OnClick = [&form](TObject*) { ++form.clicks2; };
    if (NextProbeLayout()) NextProbeLayout()(form);
    NextProbeLayout() = nullptr;
}
