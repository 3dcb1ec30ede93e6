#pragma once

#include "module/host/BusinessBatches.h"

// A whole answer as the one batch of a list.
class WholeAnswerBatches : public BusinessBatches
{
public:
    WholeAnswerBatches(QByteArray document, QString notice)
        : m_document(std::move(document)), m_notice(std::move(notice))
    {
    }

    // Unknown until the document is read; the caller counts what it reads.
    qint64 total() const override { return -1; }
    bool done() const override { return m_done; }
    qint64 next(QByteArray& batch, QString&) override
    {
        if (m_done)
            return 0;
        m_done = true;
        batch = std::move(m_document);
        return 1;
    }
    QString notice() const override { return m_notice; }

private:
    QByteArray m_document;
    QString m_notice;
    bool m_done = false;
};
