// With the interface language Simplified Chinese, what the main window shows
// with a song open - its caption, menus, window titles, bar names in the
// toolbar's context menu, status panes - and a message box carry no English
// word except names of formats, chips and the program.
#include "app/tests/support/english_words.h"
#include "app/tests/support/startup_fixture.h"

#include "app/command_ids.h"
#include "app/qt_ui_services.h"
#include "core/document/zr1_doc.h"

#include <filesystem>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QAbstractProxyModel>
#include <QFileSystemModel>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>

namespace {

// Starts the application with the Chinese string table and then reads texts back from the live
// widgets and Qt dialogs. Each test gathers what it finds into string lists and passes them
// through Offending, which keeps the texts where EnglishWords finds a word, so a passing test ends
// with an empty list. The language has to be chosen before the application starts. The tests that
// need Qt's own texts in Chinese also load Qt's catalogue and are skipped when it is missing.
class ChineseInterfaceTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // Set before InitInstance, so that whatever start-up takes from the string table is
        // already Chinese.
        StringTable().SetLanguage(ResLanguage::Chinese);
        WriteIni(4, 1, 1);
        // A fatal failure here keeps the test body from running, so no test goes on with a null
        // frame.
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
    }
    void TearDown() override
    {
        // Translators and the default locale belong to the whole process and would carry over into
        // later tests. The pointer is null where a test loaded no catalogue.
        if (m_translator) {
            QCoreApplication::removeTranslator(m_translator);
            delete m_translator;
            QLocale::setDefault(QLocale::system());
        }
        StartupTest::TearDown();
    }

    // Every text of the named texts that holds an English word, with where
    // it was found.
    static QStringList Offending(const QString& where, const QStringList& texts)
    {
        QStringList found;
        for (const QString& t : texts)
            if (!EnglishWords(t).isEmpty()) found << where + ": \"" + t + "\"";
        return found;
    }

    CMainFrame* frame = nullptr;
    // Owned by the fixture: a test stores the loaded catalogue here and TearDown deletes it, even
    // after a failed assertion.
    QTranslator* m_translator = nullptr;
};

TEST(EnglishWords, FindsWordsButNotNamesOrMnemonics)
{
    EXPECT_EQ(EnglishWords(QStringLiteral("Voice Assign Map")), (QStringList{"Voice", "Assign", "Map"}));
    EXPECT_EQ(EnglishWords(QStringLiteral("从 SMF 导入(&I)...")), QStringList());
    EXPECT_EQ(EnglishWords(QStringLiteral("ZR-5S 控制栏")), QStringList());
    // The ampersand only marks the mnemonic, so the word around it is still found whole.
    EXPECT_EQ(EnglishWords(QStringLiteral("&Yes")), QStringList{"Yes"});
}

TEST_F(ChineseInterfaceTest, TheMainWindowWithASongAndItsWindowsShowsNoEnglishWord)
{
    const QString path = QString::fromStdString(dir.File("song.tnf"));
    // The document only carries a path; the test writes no song file.
    auto doc = std::make_unique<CZR1Doc>();
    doc->SetPathName(path.toStdString());
    app.SetDocument(std::move(doc));
    frame->UpdateFrameTitle();
    ASSERT_TRUE(frame->Router().Execute(cmd::kWindowAccessLog));
    ASSERT_TRUE(frame->Router().Execute(cmd::kWindowVoiceAssignMap));
    frame->OpenWindow(WindowKind::kScore);

    // The song's path is the user's, not the interface's.
    QString caption = frame->windowTitle();
    ASSERT_TRUE(caption.contains(path)) << caption.toStdString();
    QStringList offending = Offending("caption", {caption.remove(path)});
    QStringList titles;
    for (const QMdiSubWindow* w : frame->MdiArea()->subWindowList()) titles << w->windowTitle();
    // Three windows were opened above; with fewer titles the check would pass without having
    // looked at them all.
    ASSERT_GE(titles.size(), 3);
    offending << Offending("window title", titles);

    QStringList menus;
    for (const QAction* a : frame->menuBar()->actions()) {
        menus << a->text();
        if (a->menu()) CollectMenu(a->menu(), menus);
    }
    offending << Offending("menu", menus);

    QStringList bars;
    // The caller owns the menu Qt returns, and QMainWindow returns null when it has no tool bars
    // or dock widgets to list.
    std::unique_ptr<QMenu> context(frame->createPopupMenu());
    ASSERT_NE(context, nullptr);
    CollectMenu(context.get(), bars);
    ASSERT_FALSE(bars.isEmpty());
    offending << Offending("toolbar context menu", bars);

    QStringList panes;
    // The search is recursive, so it takes labels at any depth below the frame, not just the
    // status panes.
    for (const QLabel* label : frame->findChildren<QLabel*>()) panes << label->text();
    offending << Offending("label", panes);

    EXPECT_TRUE(offending.isEmpty()) << offending.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ChineseInterfaceTest, QtsOwnButtonsFollowTheInterfaceLanguage)
{
    m_translator = CQtUiServices::LoadQtTranslations(ResLanguage::Chinese);
    if (!m_translator) GTEST_SKIP() << "Qt's Chinese catalogue is not installed (tools/install-deps installs it)";
    EXPECT_EQ(CQtUiServices::LoadQtTranslations(ResLanguage::English), nullptr) << "English needs none";

    std::string text;
    ASSERT_TRUE(StringTable().Load(7091, text));
    const auto box = CQtUiServices::BuildMessageBox(text, kMbIconExclamation | kMbYesNoCancel, nullptr);
    QStringList texts{box->text()};
    for (const QAbstractButton* b : box->buttons()) texts << b->text();
    // One message text plus the Yes, No and Cancel buttons makes four.
    ASSERT_EQ(texts.size(), 4);
    const QStringList offending = Offending("message box", texts);
    EXPECT_TRUE(offending.isEmpty()) << offending.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ChineseInterfaceTest, TheFileDialogsListNamesItsKindsAndDatesInChinese)
{
    m_translator = CQtUiServices::LoadQtTranslations(ResLanguage::Chinese);
    if (!m_translator) GTEST_SKIP() << "Qt's Chinese catalogue is not installed (tools/install-deps installs it)";
    std::filesystem::create_directories(dir.File("list/folder"));
    WriteAll(dir.File("list/song.mid"), "MThd");
    FileDialogSpec spec;
    spec.filter = "SMF (*.mid)|*.mid||";
    spec.initialDir = dir.File("list");
    const auto dialog = CQtUiServices::BuildFileDialog(spec, nullptr);
    auto* files = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    QAbstractProxyModel* model = dialog->proxyModel();
    ASSERT_NE(model, nullptr) << "the dialog shows the files through a proxy";
    // The index comes from the file model, but the rows are read through the proxy, so it must be
    // mapped first.
    const QModelIndex root = model->mapFromSource(files->index(QString::fromStdString(dir.File("list"))));
    // QFileSystemModel reads folders on another thread and delivers rows through the event loop.
    // Events are therefore pumped until the folder and the song are both listed, or 20 seconds
    // pass and the next assertion fails.
    for (QDeadlineTimer deadline(20000); model->rowCount(root) < 2 && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(model->rowCount(root), 2);
    QStringList texts;
    // Columns 2 and 3 are the kind and the modification date. The name column is left out because
    // "folder" and "song.mid" are the test's own English. Two rows by two columns give four texts,
    // searched without relying on row order.
    for (int row = 0; row < 2; ++row)
        for (int column = 2; column <= 3; ++column) texts << model->index(row, column, root).data().toString();
    EXPECT_TRUE(texts.contains(QStringLiteral("文件夹"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("mid 文件"))) << texts.join(QLatin1Char('|')).toStdString();
    const QStringList offending = Offending("file list", texts);
    EXPECT_TRUE(offending.isEmpty()) << offending.join(QLatin1Char('\n')).toStdString();
}

} // namespace
