#pragma once
#include "editor/preview.h"

#include <QWebEngineView>

// The preview's view as the browser plugin makes it.
inline QWebEngineView *webView(const editor::Preview *preview)
{
    return qobject_cast<QWebEngineView *>(preview->view());
}
