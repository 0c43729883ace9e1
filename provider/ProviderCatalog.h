// ProviderCatalog: the data providers known by name (compared without regard to ASCII case).
// The process has one standard catalog, filled by the program start before the first connection
// opens, the way providers are installed on a machine before programs use them; the data-access
// components look providers up there unless a test hands them a catalog of its own.
//
// Thread-safety: Register, Find and RegisterStandard may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "provider/Provider.h"

namespace provider {

class ProviderCatalog {
  public:
    using Factory = std::function<std::unique_ptr<IProvider>()>;

    // The process's catalog (never null; empty until the program start registers providers).
    static std::shared_ptr<const ProviderCatalog> Standard();
    // Adds a provider to the process's catalog.
    static void RegisterStandard(std::u16string name, Factory factory);

    void Register(std::u16string name, Factory factory);
    // A new instance of the named provider, or null when there is none of that name.
    std::unique_ptr<IProvider> Find(std::u16string_view name) const;

  private:
    mutable std::mutex mu_;
    std::vector<std::pair<std::u16string, Factory>> entries_;
};

}  // namespace provider
