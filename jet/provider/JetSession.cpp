// Placeholder session until statement execution lands: every statement is refused.
#include "jet/provider/JetSession.h"

namespace jet {
namespace {
class PendingSession final : public provider::ISession {
public:
    Result<provider::CommandResult> Execute(std::u16string_view, const provider::CommandOptions&) override {
        return Status(Code::kUnsupported, "この文はまだ実行できません");
    }
};
}  // namespace

std::unique_ptr<provider::ISession> MakeJetSession(Env*, JetDataSourceSettings) {
    return std::make_unique<PendingSession>();
}
}  // namespace jet
