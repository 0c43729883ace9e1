// Component ownership.
#include "db/Component.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    // Tell the rest of the tree first, so that nothing keeps a pointer to this one.
    TComponent* root = this;
    while (root->owner_) root = root->owner_;
    root->NotifyAll(this);
    while (!components_.empty()) {
        TComponent* last = components_.back();
        delete last;  // its destructor removes it from components_
    }
    if (owner_) {
        auto& list = owner_->components_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

TComponent* TComponent::FindComponent(const QString& name) const {
    for (TComponent* c : components_) {
        if (c->Name.compare(name, Qt::CaseInsensitive) == 0) return c;
    }
    return nullptr;
}

void TComponent::Notification(TComponent*) {}

void TComponent::NotifyAll(TComponent* dying) {
    if (this != dying) Notification(dying);
    for (TComponent* c : components_) c->NotifyAll(dying);
}
