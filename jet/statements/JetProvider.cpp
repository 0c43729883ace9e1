// The Jet provider: its name and its data-source open.
#include "jet/statements/JetProvider.h"

#include "jet/statements/internal/JetDataSource.h"
#include "provider/ProviderCatalog.h"

namespace jet {
using base::Env;
using base::Result;

namespace {

class JetProvider final : public provider::IProvider {
  public:
    explicit JetProvider(Env* env) : env_(env) {}
    std::u16string_view Name() const override { return kJetProviderName; }
    Result<std::unique_ptr<provider::IDataSource>> Open(
        const provider::OpenParams& params) override {
        return OpenJetDataSource(env_, params);
    }

  private:
    Env* env_;
};

}  // namespace

std::unique_ptr<provider::IProvider> MakeJetProvider(Env* env) {
    return std::make_unique<JetProvider>(env);
}

void InstallJetProvider() {
    provider::ProviderCatalog::RegisterStandard(std::u16string(kJetProviderName),
                                                [] { return MakeJetProvider(Env::Default()); });
}

}  // namespace jet
