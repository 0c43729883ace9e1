// For the tests of the layers above the provider: the Jet provider under a name of the test's
// own, reaching the files through the test's environment (to watch or refuse what it touches),
// for a connection text that names it in place of the standard provider.
#pragma once

#include <string>

#include "base/Env.h"
#include "jet/statements/JetProvider.h"
#include "provider/ProviderCatalog.h"

// `env` must outlive every connection opened through `name`.
inline void RegisterJetProviderOver(std::u16string name, base::Env* env) {
    provider::ProviderCatalog::RegisterStandard(std::move(name),
                                                [env] { return jet::MakeJetProvider(env); });
}
