// The provider catalog, and the one standard catalog of the process.
#include "provider/ProviderCatalog.h"

namespace provider {

namespace {

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Provider names are ASCII ("Microsoft.Jet.OLEDB.4.0"); connection texts may spell them in any
// case.
bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        if (Lower(a[k]) != Lower(b[k])) return false;
    }
    return true;
}

std::shared_ptr<ProviderCatalog> StandardCatalog() {
    static const auto catalog = std::make_shared<ProviderCatalog>();
    return catalog;
}

}  // namespace

std::shared_ptr<const ProviderCatalog> ProviderCatalog::Standard() { return StandardCatalog(); }

void ProviderCatalog::RegisterStandard(std::u16string name, Factory factory) {
    StandardCatalog()->Register(std::move(name), std::move(factory));
}

void ProviderCatalog::Register(std::u16string name, Factory factory) {
    std::lock_guard lock(mu_);
    entries_.emplace_back(std::move(name), std::move(factory));
}

std::unique_ptr<IProvider> ProviderCatalog::Find(std::u16string_view name) const {
    Factory found;
    {
        std::lock_guard lock(mu_);
        for (const auto& [n, f] : entries_) {
            if (SameName(n, name)) {
                found = f;
                break;
            }
        }
    }
    return found ? found() : nullptr;
}

}  // namespace provider
