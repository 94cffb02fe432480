#pragma once
#include <QPixmap>
#include <QSize>

namespace tools {

// The About window's banner: the product name over a woven band of tags.
QPixmap drawVersionBanner(const QSize &size);

} // namespace tools
