/*
 * Fills the LastSelect section of an ini file with contents computed from a single number, and
 * reads that number back from a saved file. Because the contents depend on nothing else, anyone
 * who knows the number can produce the same file again and compare it byte for byte.
 */
#include "IniNumbered.h"

#include "module/host/Qliniutils.h"
#include "platform/core/Gbk.h"

namespace {

const QString kSection = QStringLiteral("LastSelect");

} // namespace

// LastSelect is followed by another section, so the numbered rows have to be fitted into the
// middle of the file.
const QByteArray kHostIni = Gbk::fromUnicode(QStringLiteral("; 主机设置\r\n"
                                                            "[SysInfo]\r\n"
                                                            "AccountDateStep=1\r\n"
                                                            "Caption=\"  带空格的标题  \"\r\n"
                                                            "[LastSelect]\r\n"
                                                            "iCount=1\r\n"
                                                            "FieldName1=vc_km\r\n"
                                                            "\r\n"
                                                            "[其他]\r\n"
                                                            "键=值\r\n"));

void writeNumbered(TqlIniFile& ini, int number)
{
    static const char* const fields[] = { "vc_km", "l_jdfx", "l_ywlb", "vc_mc" };
    ini.WriteInteger(kSection, QStringLiteral("Seq"), number);
    // Stays between 1 and 10, though ten rows are written each time.
    ini.WriteInteger(kSection, QStringLiteral("iCount"), number % 10 + 1);
    for (int q = 1; q <= 10; ++q) {
        const QString n = QString::number(q);
        // Number 0 and row 1 pick index 1, l_jdfx; the next number moves each row on by one.
        ini.WriteString(
            kSection, QStringLiteral("FieldName") + n, QString::fromLatin1(fields[(number + q) % 4]));
        ini.WriteString(kSection, QStringLiteral("FieldTJ") + n, QString::number(number * q % 7));
        // Number 1 and row 1 give 31 + 17 = 48 characters followed by 1. The number at the end
        // tells two values apart even where their lengths agree.
        ini.WriteString(kSection, QStringLiteral("FieldValue") + n,
            QString((number * 31 + q * 17) % 800, u'值') + QString::number(number));
    }
}

int numberOf(const QString& path)
{
    // The default of -1 also answers for a missing or unreadable number.
    return TqlIniFile(path).ReadInteger(kSection, QStringLiteral("Seq"), -1);
}
