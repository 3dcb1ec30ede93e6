#pragma once

#include "platform/core/Variant.h"

#include <QHash>
#include <QString>

class TADODataSet;

// The versions of the records (`l_bb` of the list and of the item), which an
// edit or delete sends back as "bb": the service refuses the change of a
// record that someone else changed or deleted since it was shown, saying
// who and when, and the list then shows the record as it is now.
namespace RecordVersions {

// The service's answers for a record gone, or changed, since it was shown.
constexpr qint64 kGone = -5;
constexpr qint64 kChanged = -7;
inline bool isStale(qint64 outcome)
{
    return outcome == kGone || outcome == kChanged;
}

// The parameter name of the version.
inline QString name()
{
    return QStringLiteral("bb");
}

// `params` with "bb" set to `version`; unchanged when the version is not
// known (empty): the service then checks none.
QString withVersion(const QString& params, const QString& version);

// The version of each record of a list, by its key (ywlb, jdfx, km): read
// once, so that a batch of many rows looks each one up at once.
class Index
{
public:
    explicit Index(const TADODataSet& records);
    // Empty when the list has no such record or no versions.
    QString of(const Variant& nodeId) const;

private:
    QHash<QString, QString> m_versions;
};

} // namespace RecordVersions
