// ProviderCatalog: the data providers known to the components, found by name (case-insensitive).
// Standard() lists the built-in ones (the Jet provider over the default file environment); tests
// build their own catalog to put a provider over another environment.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/provider/Provider.h"

class ProviderCatalog {
  public:
    using Factory = std::function<std::unique_ptr<provider::IProvider>()>;

    static std::shared_ptr<const ProviderCatalog> Standard();

    void Register(std::u16string name, Factory factory);
    // A new instance of the named provider, or null when there is none of that name.
    std::unique_ptr<provider::IProvider> Find(std::u16string_view name) const;

  private:
    std::vector<std::pair<std::u16string, Factory>> entries_;
};
