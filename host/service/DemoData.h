#pragma once

#include <QString>

// Where the demo data of a new business database go: each database's own
// way of storing them.
class DemoDataSink
{
public:
    virtual ~DemoDataSink() = default;
    virtual void account(const QString& code, const QString& name, int level) = 0;
    virtual void category(qint64 number, const QString& name) = 0;
    virtual void record(qint64 ywlb, int jdfx, const QString& km) = 0;
    // A user, their rights on the account filter window (bit 0 add and
    // edit, bit 1 delete), and whether they administer people.
    virtual void user(const QString& code, const QString& name, int grant, bool administrator) = 0;
    virtual void dictionaryItem(
        const QString& dictionary, const QString& code, const QString& caption, int order)
        = 0;
};

// What the host shows on its first run, shaped like the books of a
// securities and fund accounting business: the chart of accounts first, then
// each category with its records, the users, the dictionaries.
void writeDemoData(DemoDataSink& sink);
