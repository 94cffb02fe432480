#pragma once
#include "editor/previewengine.h"

#include <QObject>

namespace webpreview {

// The embedded browser, on Qt WebEngine, as the plugin the preview loads on first use.
class WebEnginePlugin : public QObject, public editor::PreviewEngine
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TAGLOOM_PREVIEW_ENGINE_IID)
    Q_INTERFACES(editor::PreviewEngine)
public:
    using QObject::QObject;

    std::unique_ptr<editor::PreviewBrowser> createBrowser(std::function<bool(const QUrl &)> allowed,
                                                          const QString &defaultEncoding,
                                                          std::function<void(const QUrl &)> mailLink) override;
};

} // namespace webpreview
