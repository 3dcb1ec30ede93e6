#include "framework/ToolImages.h"

#include "platform/core/Errors.h"
#include "platform/widgets/ImageList.h"

#include <QPixmap>

// The resource lives in a static library: its initialiser is only linked in
// when something names it.
static void InitFrameworkResources()
{
    Q_INIT_RESOURCE(framework);
}

void LoadToolImages(TImageList* images)
{
    InitFrameworkResources();
    const QPixmap strip(QStringLiteral(":/framework/ToolImages.png"));
    if (strip.isNull())
        throw QlError(QStringLiteral("工具图片资源缺失"));
    images->SetWidth(36);
    images->SetHeight(34);
    images->AddStrip(strip);
}
