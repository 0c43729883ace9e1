// jet2paradox: the program start. Installs the data provider, creates the main window and runs
// the application until the window is closed. The one place where the program's parts meet.
#include "app/Unit1.h"
#include "forms/Platform.h"
#include "forms/TApplication.h"
#include "jet/statements/JetProvider.h"

namespace {

void Jet2Paradox(TApplication* Application) {
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->CreateForm(Form1);
    Application->Run();
}

}  // namespace

int main(int argc, char* argv[]) {
    jet::InstallJetProvider();
    return RunProgram(argc, argv, Jet2Paradox);
}
