#pragma once
// What the Chinese interface tests look for: English words in the texts a
// window shows, names of formats, chips, units and the program aside.
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

// Words that are names, not English: formats, chips, units and the program.
inline const QSet<QString>& EnglishWordNames()
{
    static const QSet<QString> names = {
        "Sonquill", "ORVA", "Tunlet", "SMF", "MIDI", "ZR", "GV", "Script", "PCM", "Stream", "STM", "LED", "MTR",
        "TL", "SZ", "ms", "AD", "MD", "MDP", "mmf", "tnf", "mld", "mid", "zr1", "Z3N", "Z5N", "L2", "AS", "AT",
    };
    return names;
}

// The English words of a text: runs of two or more Latin letters that are no
// name, after the menus' mnemonics ("(&F)", "&") are taken out.
inline QStringList EnglishWords(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    text.remove(QLatin1Char('&'));
    QStringList words;
    const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        if (!EnglishWordNames().contains(w)) words << w;
    }
    return words;
}

// The texts of a menu's items and of its submenus' items.
inline void CollectMenu(const QMenu* menu, QStringList& texts)
{
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        texts << a->text();
        if (a->menu()) CollectMenu(a->menu(), texts);
    }
}
