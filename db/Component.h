// TObject and TComponent: the base of every component. An owner destroys the components it owns
// when it is destroyed, the last one created first; a component destroyed on its own leaves its
// owner's list.
#pragma once

#include <QString>
#include <functional>
#include <vector>

using String = QString;

class TObject {
  public:
    virtual ~TObject() = default;
    // The class name as the error boxes show it ("TForm1", "EOleException", ...).
    virtual QString ClassName() const { return QStringLiteral("TObject"); }
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TObject {
  public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    QString ClassName() const override { return QStringLiteral("TComponent"); }

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(static_cast<size_t>(index)); }
    // Finds an owned component by name (case-insensitive), or null.
    TComponent* FindComponent(const QString& name) const;

    QString Name;

  protected:
    // Called on every component of an owner when a component it owns, or one it refers to
    // through the owner's tree, is about to be destroyed, so that references can be cleared.
    virtual void Notification(TComponent* AComponent);

  private:
    void NotifyAll(TComponent* dying);
    TComponent* owner_;
    std::vector<TComponent*> components_;
};
