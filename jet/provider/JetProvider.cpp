// Placeholder provider until the data-source open lands.
#include "jet/provider/JetProvider.h"

namespace jet {
namespace {
class PendingProvider final : public provider::IProvider {
public:
    std::u16string_view Name() const override { return kJetProviderName; }
    Result<std::unique_ptr<provider::IDataSource>> Open(const provider::OpenParams&) override {
        return Status(Code::kUnsupported, "データソースを開けません");
    }
};
}  // namespace

std::unique_ptr<provider::IProvider> MakeJetProvider(Env*) { return std::make_unique<PendingProvider>(); }
}  // namespace jet
