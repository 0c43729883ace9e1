// jet2paradox: the program start. Creates the main window and runs the application until the
// window is closed.
#include "app/Unit1.h"
#include "forms/Platform.h"
#include "forms/TApplication.h"

namespace {

void Jet2Paradox(TApplication* Application) {
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->CreateForm(Form1);
    Application->Run();
}

}  // namespace

int main(int argc, char* argv[]) { return RunProgram(argc, argv, Jet2Paradox); }
