// With the interface language Simplified Chinese, what the main window shows
// with a song open - its caption, menus, window titles, bar names in the
// toolbar's context menu, status panes - and a message box carry no English
// word except names of formats, chips and the program.
#include "app/tests/support/startup_fixture.h"

#include "app/command_ids.h"
#include "app/qt_ui_services.h"
#include "core/zr1_doc.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>

namespace {

// Words that are names, not English: formats, chips, units and the program.
const QSet<QString> kNames = {
    "Sonquill", "ORVA", "Tunlet", "SMF", "MIDI", "ZR", "GV", "Script", "PCM", "Stream", "STM", "LED", "MTR",
    "TL", "SZ", "ms", "AD", "MD", "MDP", "mmf", "tnf", "mld", "mid", "zr1", "Z3N", "Z5N", "L2", "AS", "AT",
};

// The English words of a text: runs of two or more Latin letters that are no
// name, after the menus' mnemonics ("(&F)", "&") are taken out.
QStringList EnglishWords(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    text.remove(QLatin1Char('&'));
    QStringList words;
    const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        if (!kNames.contains(w)) words << w;
    }
    return words;
}

void CollectMenu(const QMenu* menu, QStringList& texts)
{
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        texts << a->text();
        if (a->menu()) CollectMenu(a->menu(), texts);
    }
}

class ChineseInterfaceTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        StringTable().SetLanguage(ResLanguage::Chinese);
        WriteIni(4, 1, 1);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
    }
    void TearDown() override
    {
        if (m_translator) {
            QCoreApplication::removeTranslator(m_translator);
            delete m_translator;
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
    QTranslator* m_translator = nullptr;
};

TEST(EnglishWords, FindsWordsButNotNamesOrMnemonics)
{
    EXPECT_EQ(EnglishWords(QStringLiteral("Voice Assign Map")), (QStringList{"Voice", "Assign", "Map"}));
    EXPECT_EQ(EnglishWords(QStringLiteral("从 SMF 导入(&I)...")), QStringList());
    EXPECT_EQ(EnglishWords(QStringLiteral("ZR-5S 控制栏")), QStringList());
    EXPECT_EQ(EnglishWords(QStringLiteral("&Yes")), QStringList{"Yes"});
}

TEST_F(ChineseInterfaceTest, TheMainWindowWithASongAndItsWindowsShowsNoEnglishWord)
{
    const QString path = QString::fromStdString(dir.File("song.tnf"));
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
    ASSERT_GE(titles.size(), 3);
    offending << Offending("window title", titles);

    QStringList menus;
    for (const QAction* a : frame->menuBar()->actions()) {
        menus << a->text();
        if (a->menu()) CollectMenu(a->menu(), menus);
    }
    offending << Offending("menu", menus);

    QStringList bars;
    std::unique_ptr<QMenu> context(frame->createPopupMenu());
    ASSERT_NE(context, nullptr);
    CollectMenu(context.get(), bars);
    ASSERT_FALSE(bars.isEmpty());
    offending << Offending("toolbar context menu", bars);

    QStringList panes;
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
    ASSERT_EQ(texts.size(), 4);
    const QStringList offending = Offending("message box", texts);
    EXPECT_TRUE(offending.isEmpty()) << offending.join(QLatin1Char('\n')).toStdString();
}

} // namespace
