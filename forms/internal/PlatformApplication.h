// PlatformApplication: the platform's application object as the program makes it. Any exception
// that escapes the handling of one message (past every handler's own reporting) is caught here
// and handed to the application object's HandleException, after which the loop takes the next
// message.
#pragma once

#include <QApplication>

class TApplication;

class PlatformApplication : public QApplication {
    Q_OBJECT
  public:
    PlatformApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    // Where escaped exceptions are reported (null: nowhere, they are dropped).
    void SetReporter(TApplication* application) { reporter_ = application; }

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    TApplication* reporter_ = nullptr;  // owned by the Platform, outlives the loop
};
