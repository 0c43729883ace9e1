// For the tests of the layers above the provider: the Jet provider is in the process's standard
// catalog before the first test runs, as the program start puts it there. Compiled into each test
// program that uses the fixtures of this folder.
#include "jet/statements/JetProvider.h"

namespace {

const bool kInstalled = [] {
    jet::InstallJetProvider();
    return true;
}();

}  // namespace
