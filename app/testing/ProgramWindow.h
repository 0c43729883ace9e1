// ProgramWindow: the program as its start puts it together, for the tests of its window: the
// platform (given only the program's name), a watcher of the boxes it shows, and its main window
// once a test made it; ProgramTest runs it in a working folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/Unit1.h"
#include "base/testing/DenyingEnv.h"
#include "forms/TApplication.h"
#include "forms/testing/BoxWatcher.h"
#include "forms/testing/TestPlatform.h"

struct ProgramWindow {
    TestPlatform platform{"jet2paradox"};
    BoxWatcher boxes;
    TForm1* form = nullptr;
};

// A temporary working folder (its subfolders made by the test, which changes into bin/ through
// chdir_) and the program in it.
class ProgramTest : public ::testing::Test {
  protected:
    TempDir tmp;
    std::unique_ptr<ScopedChdir> chdir_;
    ProgramWindow program;
    TApplication* app = program.platform.Application();
    BoxWatcher& boxes = program.boxes;
    TForm1*& Form1 = program.form;
};
