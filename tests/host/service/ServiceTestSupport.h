#pragma once

#include "host/service/sqlite/SqliteBusinessService.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

// What a business method answered.
struct Answer
{
    int code = 0;
    QString result;
    QString error;
};

// A parameter document as the XML operator writes it: the names as
// attributes of the root element, in order.
QString paramDoc(const char* root, std::initializer_list<std::pair<const char*, QString>> values);

// The rows of a record-set XML result as "value|value|...", in order; of
// the first fieldCount fields only when it is not negative.
QStringList rowsOf(const QString& xml, int fieldCount = -1);
// The field names of a record-set XML result.
QStringList fieldsOf(const QString& xml);

// What SQLite's own check of a database file says: "ok" for a sound file.
QString integrityCheck(const QString& path);

// A fresh database file in a temporary folder with a small fixture: two
// categories besides "全部", a few accounts, three filter records, and three
// users whose rights on the maintenance window are 3 (the administrator every
// database starts with), 1 and 0.
class ServiceTest : public ::testing::Test
{
protected:
    void SetUp() override;

    Answer call(const QString& method, const QString& params = {});
    Answer call(SqliteBusinessService& service, const QString& method, const QString& params = {});
    // Every filter record, as the list of category 0 shows them.
    QStringList allRecords();
    QStringList allRecords(SqliteBusinessService& service);
    QString path() const { return m_dir.filePath(QStringLiteral("business.db")); }
    std::unique_ptr<SqliteBusinessService> open(const QString& user = QStringLiteral("admin"));

    QTemporaryDir m_dir;
    std::unique_ptr<SqliteBusinessService> m_service;
};
