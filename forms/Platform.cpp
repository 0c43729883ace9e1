// Process set-up and tear-down around the program's start-up sequence.
#include "forms/Platform.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <exception>

#include "db/Exception.h"
#include "forms/TApplication.h"
#include "forms/TFont.h"
#include "forms/TScreen.h"
#include "forms/internal/ExceptionText.h"
#include "forms/internal/PlatformApplication.h"
#include "forms/internal/SessionEndWatcher.h"

namespace {
// A writable array, since qt_argv_ holds char* and a string literal does not convert to that.
char kProgramName[] = "jet2paradox";
}  // namespace

// The watcher is made in the initialiser list, ahead of the platform's application, so that
// threads started from then on inherit the blocked signals.
Platform::Platform(int& argc, char** argv) : watcher_(std::make_unique<SessionEndWatcher>()) {
    qt_argv_[0] = argc > 0 && argv && argv[0] ? argv[0] : kProgramName;
    // With an application already present qtApplication_ stays null, hence the tests of it below
    // and in the destructor.
    if (!QCoreApplication::instance()) {
        qtApplication_ = std::make_unique<PlatformApplication>(qt_argc_, qt_argv_);
    }
    TFont::RegisterSubstitutes();
    // The platform's own texts (menus of the edit fields, standard buttons) in Japanese.
    translator_ = std::make_unique<QTranslator>();
    if (translator_->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator_.get());
    }
    // Boxes and other windows without a font of their own use the Japanese UI font.
    if (QFontDatabase::hasFamily(QStringLiteral("IPAPGothic"))) {
        // Changing a copy of the default font replaces the family and keeps its size and weight.
        QFont font = QApplication::font();
        font.setFamily(QStringLiteral("IPAPGothic"));
        QApplication::setFont(font);
    }
    screen_ = std::make_unique<TScreen>();
    application_ = std::make_unique<TApplication>(screen_.get());
    if (qtApplication_) qtApplication_->SetReporter(application_.get());
    watcher_->Start([app = application_.get()] { app->EndSession(); });
}

// The order is spelled out because reverse member order would destroy qtApplication_ before
// watcher_, whose socket notifier belongs to a running application. The reporter is cleared first,
// so that notify never reaches a deleted TApplication, and application_ goes before the screen it
// was given.
Platform::~Platform() {
    if (qtApplication_) qtApplication_->SetReporter(nullptr);
    application_.reset();
    screen_.reset();
    if (translator_) QCoreApplication::removeTranslator(translator_.get());
    translator_.reset();
    watcher_.reset();
    qtApplication_.reset();
}

int Platform::Run(const std::function<void(TApplication* Application)>& program) {
    int code = 0;
    // Catches what escapes the start-up sequence itself; exceptions from event handlers are
    // stopped earlier, in PlatformApplication::notify, when that application was made here.
    try {
        program(application_.get());
    } catch (const Exception& e) {
        ShowFatalError(e.ClassName(), e.Message());
        code = 1;
    } catch (const std::exception& e) {
        ShowFatalError(QStringLiteral("std::exception"), QString::fromUtf8(e.what()));
        code = 1;
    } catch (...) {
        ShowFatalError(QStringLiteral("不明な例外"), QString());
        code = 1;
    }
    // The windows and all their components go before the process ends.
    while (application_->ComponentCount() > 0) {
        // Deletes from the end of the list, after a failed start-up too. Each deletion has to
        // shorten the list, or the loop would not end.
        delete application_->Components(application_->ComponentCount() - 1);
    }
    return code;
}

void Platform::ShowFatalError(const QString& className, const QString& message) {
    // The two-argument arg() fills both places in one pass, so a "%1" or "%2" inside the class
    // name or message is shown as it is.
    const QString text = QStringLiteral("プログラムを開始できません。\n例外 %1: %2")
                             .arg(className, WithClosingPeriod(message));
    QMessageBox box(QMessageBox::Critical, application_->Title(), text, QMessageBox::NoButton);
    box.addButton(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

int RunProgram(int argc, char** argv, void (*program)(TApplication* Application)) {
    Platform platform(argc, argv);
    return platform.Run(program);
}
