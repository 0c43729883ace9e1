// End to end with a real X server and real clicks: the states of the Data folder that users meet,
// each run through the main window's three buttons (表の全データ削除, 実行, 確認表示) in the
// prepared sample folder: the table's memo file missing, the table reached through a symbolic link,
// a journal left for files restored since, and a full disk. Each button either does its work (the
// files, read with pxlib, and the grid show it) or shows an error box naming the file at fault,
// and then no file has changed. Each box as shown goes to the artifact folder (box-N.png).
//   Environment: as for Commands_e2e (J2P_E2E_WORK, J2P_E2E_SOURCE, J2P_E2E_ARTIFACTS).
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <filesystem>
#include <iostream>
#include <map>

#include "app/Unit1.h"
#include "base/testing/DenyingEnv.h"
#include "base/testing/SmallDisk.h"
#include "jet/paradox/ParadoxTable.h"
#include "jet/paradox/testing/Interrupted.h"
#include "jet/paradox/testing/TestDir.h"
#include "tests/e2e/ScreenDriver.h"

namespace {

namespace fs = std::filesystem;
using jet::paradox::testing::Snapshot;
using namespace e2e;
using EndToEnd = ProgramOnScreen;

class StatesTest {
  public:
    StatesTest(TForm1* form, BoxWatcher& boxes, std::string data)
        : form_(form), boxes_(boxes), data_(std::move(data)) {}

    // Clicks a button and waits until its command is over: an error box was shown and answered,
    // or `done` holds.
    void Press(TButton* button, const std::function<bool()>& done = {}) {
        const std::size_t seen = boxes_.Boxes().size();
        QWidget* w = button->Widget();
        ClickAt(w, w->rect().center());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return QApplication::activeModalWidget() == nullptr &&
                       (boxes_.Boxes().size() > seen || (done && done()));
            },
            20000))
            << "the command did not end";
        QTest::qWait(100);
    }

    // Clicks a button that must fail: one error box, naming `file` (and saying `also` when
    // given), and no file of the data folder changed.
    void Refused(TButton* button, const std::string& file, const QString& also = {}) {
        SCOPED_TRACE(Name(button));
        const auto before = Everything();
        const std::size_t seen = boxes_.Boxes().size();
        Press(button);
        ASSERT_EQ(boxes_.Boxes().size(), seen + 1) << "no error box";
        const QString text = boxes_.Boxes().back().text;
        EXPECT_EQ(boxes_.Boxes().back().icon, QMessageBox::Critical) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromStdString(file))) << text.toStdString();
        if (!also.isEmpty()) {
            EXPECT_TRUE(text.contains(also)) << text.toStdString();
        }
        EXPECT_TRUE(Everything() == before) << "a refused command changed files";
        std::cout << "    " << Name(button) << ": " << text.toStdString() << "\n";
    }

    // Every entry of the data folder with its bytes.
    std::map<std::string, std::string> Everything() const { return Snapshot(data_); }

    // Puts the files of `from` in the data folder in place of what is there.
    void Reset(const std::string& from) {
        form_->ADOQuery1->Close();
        for (const auto& e : fs::directory_iterator(data_)) fs::remove_all(e.path());
        jet::paradox::testing::CopyFiles(from, data_);
    }

  private:
    std::string Name(TButton* button) const {
        return button == form_->Button1   ? "Button1"
               : button == form_->Button2 ? "Button2"
                                          : "Button3";
    }

    TForm1* form_;
    BoxWatcher& boxes_;
    std::string data_;
};

std::map<std::string, std::uintmax_t> Sizes(const std::string& dir) {
    std::map<std::string, std::uintmax_t> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.is_regular_file()) out[e.path().filename().string()] = e.file_size();
    }
    return out;
}

TEST_F(EndToEnd, TheStatesUsersMeetThroughTheThreeButtons) {
    const std::string data = work.toStdString() + "/Data";
    BoxWatcher& boxes = window->boxes;
    StatesTest t(Form1, boxes, data);
    // Each box as it was shown, before it is answered.
    int box_number = 0;
    boxes.SetWhileOpen([&](QMessageBox* box) {
        const QString dir = Env("J2P_E2E_ARTIFACTS");
        QDir().mkpath(dir);
        box->grab().save(dir + QStringLiteral("/box-%1.png").arg(++box_number), "PNG");
    });
    auto shows = [&](const QStringList& rows) {
        return [&, rows] { return GridRows(Form1) == rows; };
    };

    // The table as the export leaves it, kept to start each state from.
    t.Press(Form1->Button2, [&] { return FileRows(table).size() == source.size(); });
    ASSERT_EQ(FileRows(table), source);
    jet::paradox::testing::TestDir filled;
    jet::paradox::testing::CopyFiles(data, filled.path());

    {
        SCOPED_TRACE("the memo file missing");
        std::cout << "the memo file missing\n";
        // ParaTest with a memo column besides the program's four, its values in the memo file.
        t.Reset(filled.path());
        for (const char* ext : {".DB", ".PX"}) fs::remove(data + "/ParaTest" + ext);
        jet::paradox::TableSchema schema = jet::paradox::testing::FoodSchema();
        schema.fields[2].size = 40;
        schema.fields.push_back(
            jet::paradox::testing::Field("備考", jet::paradox::FieldType::kMemo, 11));
        ASSERT_TRUE(
            jet::paradox::Table::Create(base::Env::Default(), data, u"ParaTest", schema).ok());
        {
            auto p = jet::paradox::Table::Open(base::Env::Default(), data, u"ParaTest",
                                               jet::paradox::Table::Access::kWrite);
            ASSERT_TRUE(p.ok());
            std::vector<jet::paradox::Record> rows;
            for (int k = 1; k <= 3; ++k) {
                rows.push_back(jet::paradox::testing::FoodRow(k, u"群", u"名前", 1.5));
                rows.back().push_back(base::Value::Text(std::u16string(200, u'メ')));
            }
            ASSERT_TRUE(jet::paradox::testing::AppendRows(**p, rows).ok());
        }
        fs::remove(data + "/ParaTest.MB");
        t.Refused(Form1->Button1, "ParaTest.MB");
        t.Refused(Form1->Button2, "ParaTest.MB");
        t.Refused(Form1->Button3, "ParaTest.MB");
        EXPECT_FALSE(fs::exists(data + "/ParaTest.MB")) << "a memo file was made anew";
    }
    {
        SCOPED_TRACE("the table through a symbolic link");
        std::cout << "the table through a symbolic link\n";
        // The table's files in a folder of their own, Data/ParaTest.DB a link to its .DB.
        t.Reset(filled.path());
        const std::string real = work.toStdString() + "/Real";
        fs::create_directory(real);
        for (const char* name : {"ParaTest.DB", "ParaTest.PX"})
            fs::rename(data + "/" + name, real + "/" + name);
        fs::create_symlink(real + "/ParaTest.DB", data + "/ParaTest.DB");
        const auto link = Snapshot(data);
        const QString real_table = QString::fromStdString(real + "/ParaTest.DB");
        const std::size_t seen = boxes.Boxes().size();
        t.Press(Form1->Button1, [&] { return FileRows(real_table).isEmpty(); });
        EXPECT_TRUE(FileRows(real_table).isEmpty());
        t.Press(Form1->Button2, [&] { return FileRows(real_table).size() == source.size(); });
        EXPECT_EQ(FileRows(real_table), source);
        t.Press(Form1->Button3, shows(source));
        EXPECT_EQ(GridRows(Form1), source);
        Screenshot(QStringLiteral("through-a-link.png"));
        EXPECT_EQ(boxes.Boxes().size(), seen) << boxes.Boxes().back().text.toStdString();
        // The index, the marker and the journal were the real table's; nothing came beside the
        // link.
        EXPECT_TRUE(Snapshot(data) == link) << "files were made beside the link";
        Form1->ADOQuery1->Close();
        fs::remove_all(real);
    }
    {
        SCOPED_TRACE("a journal of files restored since");
        std::cout << "a journal of files restored since\n";
        // A delete interrupted by a crash left its journal; then the files came back from a
        // backup (new files with the old contents).
        t.Reset(filled.path());
        jet::paradox::testing::TestDir backup;
        jet::paradox::testing::CopyFiles(data, backup.path());
        jet::paradox::testing::LeaveJournalOfDeleteAll(data, "ParaTest");
        for (const char* name : {"ParaTest.DB", "ParaTest.PX"}) {
            fs::copy_file(backup.File(name), data + "/" + name + ".restored");
            fs::rename(data + "/" + name + ".restored", data + "/" + name);
        }
        const std::string journal = "ParaTest.DB.j2p-journal";
        t.Refused(Form1->Button1, journal, QStringLiteral("移"));
        t.Refused(Form1->Button2, journal, QStringLiteral("移"));
        const std::size_t seen = boxes.Boxes().size();
        t.Press(Form1->Button3, shows(source));
        EXPECT_EQ(GridRows(Form1), source) << "reading goes on with the files there";
        EXPECT_EQ(boxes.Boxes().size(), seen);
        // As the message says: the files there are the right ones, so the journal is moved out of
        // the folder, and the table is written again.
        Form1->ADOQuery1->Close();
        fs::rename(data + "/" + journal, backup.File(journal));
        t.Press(Form1->Button2, [&] { return FileRows(table).size() == source.size(); });
        EXPECT_EQ(boxes.Boxes().size(), seen);
        EXPECT_EQ(FileRows(table), source);
        EXPECT_FALSE(fs::exists(data + "/" + journal));
    }
    {
        SCOPED_TRACE("a full disk");
        std::cout << "a full disk\n";
        // The data folder on a file system of 1 MiB, holding the table as exported.
        t.Reset(filled.path());
        Form1->ADOQuery1->Close();
        jet::paradox::testing::TestDir keep;
        jet::paradox::testing::CopyFiles(data, keep.path());
        base::testing::SmallDisk disk("1m", data);
        if (!disk.mounted()) {
            std::cout << "skipped: cannot mount a tmpfs here: " << disk.why() << "\n";
        } else {
            jet::paradox::testing::CopyFiles(keep.path(), data);
            // Not a byte free: even the journal of the delete does not fit.
            ASSERT_TRUE(disk.Fill(0));
            const std::uint64_t free = disk.free_bytes();
            t.Refused(Form1->Button1, "ParaTest", QStringLiteral("ディスク"));
            t.Refused(Form1->Button2, "ParaTest", QStringLiteral("ディスク"));
            EXPECT_EQ(disk.free_bytes(), free);
            const std::size_t seen = boxes.Boxes().size();
            t.Press(Form1->Button3, shows(source));
            EXPECT_EQ(GridRows(Form1), source);
            Form1->ADOQuery1->Close();
            // Room for the delete, but not for the rows the export brings back: the delete is
            // done, and the export gives back everything it appended.
            fs::remove(disk.File("filler"));
            t.Press(Form1->Button1, [&] { return FileRows(table).isEmpty(); });
            EXPECT_EQ(boxes.Boxes().size(), seen);
            ASSERT_TRUE(disk.Fill(8192));
            const auto sizes = Sizes(data);
            const std::uint64_t room = disk.free_bytes();
            t.Press(Form1->Button2);
            ASSERT_EQ(boxes.Boxes().size(), seen + 1) << "no error box";
            const QString text = boxes.Boxes().back().text;
            std::cout << "    Button2 on 8 KiB: " << text.toStdString() << "\n";
            EXPECT_TRUE(text.contains(QStringLiteral("ディスク")) &&
                        text.contains(QStringLiteral("ParaTest")))
                << text.toStdString();
            EXPECT_TRUE(FileRows(table).isEmpty());
            EXPECT_EQ(Sizes(data), sizes);
            EXPECT_EQ(disk.free_bytes(), room) << "the space appended is not free again";
            Form1->ADOQuery1->Close();
        }
    }
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
}

}  // namespace
