#pragma once

#include <QList>
#include <QString>

// A ledger the host can sign in to: the name its user gave it and its
// database setting (an SQLite file, or a server's libpq setting).
struct HostLedger
{
    QString name;
    QString setting;
};

// The ledgers used on this computer, offered by the log-in window: those the
// user added, kept in the user's settings ([Ledgers] of user.ini) with the
// one signed in to last ([Login] LastLedger), and the host's default one
// (the office's setting in qlhost.ini, or the file in the user's data
// folder). One of them is selected: at first the one used last. Settings
// that cannot be read or written only lose the list, as the last user name
// does.
class HostLedgers
{
public:
    // What the user's settings keep, with the default ledger first unless
    // they hold it already.
    static HostLedgers load(const QString& defaultSetting);
    // Only `setting`, which the command line named: the window offers no
    // other, and nothing is kept.
    static HostLedgers only(const QString& setting);

    const QList<HostLedger>& list() const { return m_list; }
    bool fixed() const { return m_fixed; }
    int selectedIndex() const { return m_selected; }
    const HostLedger& selected() const { return m_list.at(m_selected); }
    void select(int index);

    // Adds a ledger, selected, and keeps it in the user's settings. Answers
    // why it was refused (an empty name or setting, a name or a database
    // in the list already, text the settings file cannot hold), or nothing.
    QString add(const HostLedger& ledger);
    // Keeps the selected ledger as the one signed in to last.
    void rememberSelected() const;

    // The libpq setting of a server's database: `address` is a host name or
    // address, with ":port" when it is not the standard one. Every value is
    // quoted, so that no character of it adds a setting of its own.
    static QString serverSetting(const QString& address, const QString& database);
    // Where a ledger is, as the window shows it under the list: the file, or
    // the server's database and host (never a password).
    static QString placeOf(const QString& setting);

private:
    void save() const;

    QList<HostLedger> m_list;
    int m_selected = 0;
    bool m_fixed = false;
    bool m_defaultFirst = false; // the host's default ledger is m_list[0]
};
