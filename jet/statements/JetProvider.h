// The "Microsoft.Jet.OLEDB.4.0" provider: opens a folder of Paradox tables through its
// Paradox 5.x driver.
#pragma once

#include <memory>

#include "base/Env.h"
#include "provider/Provider.h"

namespace jet {

inline constexpr std::u16string_view kJetProviderName = u"Microsoft.Jet.OLEDB.4.0";

std::unique_ptr<provider::IProvider> MakeJetProvider(base::Env* env);

// Puts the provider, over the default file environment, into the process's standard catalog.
void InstallJetProvider();

}  // namespace jet
