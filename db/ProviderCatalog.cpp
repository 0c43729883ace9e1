// The provider catalog and the built-in providers.
#include "db/ProviderCatalog.h"

#include "jet/provider/JetProvider.h"

namespace {
// Stores provider factories under their names and makes a new provider on each successful lookup.
// Names match when they are equal apart from the case of the letters A to Z; other characters must
// be identical.
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        if (Lower(a[k]) != Lower(b[k])) return false;
    }
    return true;
}
}  // namespace

std::shared_ptr<const ProviderCatalog> ProviderCatalog::Standard() {
    auto catalog = std::make_shared<ProviderCatalog>();
    catalog->Register(std::u16string(jet::kJetProviderName),
                      [] { return jet::MakeJetProvider(jet::Env::Default()); });
    return catalog;
}

void ProviderCatalog::Register(std::u16string name, Factory factory) {
    entries_.emplace_back(std::move(name), std::move(factory));
}

std::unique_ptr<provider::IProvider> ProviderCatalog::Find(std::u16string_view name) const {
    // Register accepts a repeated name, but the search runs in registration order, so the earlier
    // entry wins.
    for (const auto& [n, f] : entries_) {
        if (SameName(n, name)) return f();
    }
    return nullptr;
}
