// The main window's event handlers.
#include "app/Unit1.h"

#include <exception>
#include <functional>

#include "forms/TScreen.h"

namespace {

// Runs `undo` when the scope is left by an exception: a command that fails part-way gives back
// the normal cursor and the grid's updates before its error is reported.
class UndoOnFailure {
  public:
    explicit UndoOnFailure(std::function<void()> undo)
        : undo_(std::move(undo)), pending_(std::uncaught_exceptions()) {}
    // The count of exceptions in flight is compared with the one taken at construction, so an
    // object made during another exception's unwinding does not fire on a normal exit: 0 then and
    // 1 now runs undo_, 1 and 1 does not. undo_ must not throw, since an exception leaving this
    // destructor ends the program.
    ~UndoOnFailure() {
        if (std::uncaught_exceptions() > pending_) undo_();
    }
    // A copy would run the same undo_ a second time.
    UndoOnFailure(const UndoOnFailure&) = delete;
    UndoOnFailure& operator=(const UndoOnFailure&) = delete;

  private:
    std::function<void()> undo_;
    int pending_;
};

// A text in double quotes, every double quote inside doubled.
String DoubleQuoted(const String& text) {
    String quoted = text;
    // Done before the outer quotes are added, or those would be doubled too: a"b gives "a""b".
    quoted.replace("\"", "\"\"");
    return "\"" + quoted + "\"";
}

}  // namespace

TForm1* Form1 = nullptr;

void TForm1::FormCreate(TObject* /*Sender*/) {
    ADOConnection1->SetConnected(false);
    ADOConnection1->SetKeepConnection(false);
    ADOConnection1->SetLoginPrompt(false);
    ADOConnection1->SetMode(cmReadWrite);
    ADOConnection1->SetProvider("Microsoft.Jet.OLEDB.4.0");
    ADOConnection1->SetConnectionString(
        "Data Source=../Data;"
        "Extended Properties=\"Paradox 5.x;\"");
    ADOQuery1->SetConnection(ADOConnection1);
    ADOConnection1->SetConnected(true);
    // Reached after a successful open; a failed one leaves by exception, with the query still
    // linked to ADOConnection1 and its own text empty. Setting the text below drops that link.
    const String reported = ADOConnection1->ConnectionString();
    ADOQuery1->SetConnectionString(reported);
}

void TForm1::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/) {
    ADOConnection1->SetConnected(false);
}

void TForm1::Button1Click(TObject* /*Sender*/) {
    Screen()->SetCursor(crHourGlass);
    const UndoOnFailure normalCursor([this] { Screen()->SetCursor(crDefault); });
    ADOQuery1->Close();
    ADOQuery1->SQL().Clear();
    ADOQuery1->SQL().Add("DELETE FROM ParaTest ");
    ADOQuery1->ExecSQL();
    Screen()->SetCursor(crDefault);
}

void TForm1::Button2Click(TObject* /*Sender*/) {
    Screen()->SetCursor(crHourGlass);
    const UndoOnFailure normalCursor([this] { Screen()->SetCursor(crDefault); });
    // Emptying ParaTest first keeps a repeated export from leaving the rows twice. The delete
    // stands by itself: if the INSERT then fails, the table stays empty.
    ADOQuery1->Close();
    ADOQuery1->SQL().Clear();
    ADOQuery1->SQL().Add("DELETE FROM ParaTest ");
    ADOQuery1->ExecSQL();
    const String from = "FROM 食品カロリ表 IN " + DoubleQuoted("../DB_MDB/ForExport.mdb");
    ADOQuery1->Close();
    ADOQuery1->SQL().Clear();
    ADOQuery1->SQL().Add("INSERT INTO ParaTest (番号, 食品群, 食品名, キロカロリ) ");
    ADOQuery1->SQL().Add("SELECT 番号, 食品群, 食品名, キロカロリ ");
    ADOQuery1->SQL().Add(from);
    ADOQuery1->ExecSQL();
    Screen()->SetCursor(crDefault);
}

void TForm1::Button3Click(TObject* /*Sender*/) {
    Screen()->SetCursor(crHourGlass);
    const UndoOnFailure normalCursor([this] { Screen()->SetCursor(crDefault); });
    ADOQuery1->DisableControls();
    // Declared after normalCursor and so undone before it: grid updates return while the hourglass
    // is still on, as in the two closing lines on success.
    const UndoOnFailure gridUpdates([this] { ADOQuery1->EnableControls(); });
    ADOQuery1->Close();
    ADOQuery1->SQL().Clear();
    ADOQuery1->SQL().Add("SELECT * FROM ParaTest ");
    ADOQuery1->Open();
    ADOQuery1->EnableControls();
    Screen()->SetCursor(crDefault);
}
