/*
 * Puts an estimate mark, short or spelled out, before the size text when the count is estimated.
 */
#include "engine/common/DisplaySize.h"

#include "engine/common/ByteText.h"

QString DisplaySize::label() const
{
    return (isEstimated ? QStringLiteral("\u2248 ") : QString()) + ByteText::size(bytes);
}

QString DisplaySize::previewLabel() const
{
    return (isEstimated ? QStringLiteral("Estimated ") : QString()) + ByteText::size(bytes);
}
