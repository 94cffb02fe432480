#include "document.h"

#include "documents/tl.h"
#include "platform/textbox.h"

namespace documents {

Document::Document(const QString &product, QObject *parent) : QObject(parent), m_product(product), m_caption(product)
{
}

void Document::attachEditor(platform::TextBox *editor)
{
    if (m_editor == editor)
        return;
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    makeUntitled();
    if (editor)
        connect(editor, &QObject::destroyed, this, [this, editor] {
            if (m_editor == editor || !m_editor) {
                makeUntitled();
                emit editorAttached(nullptr);
            }
        });
    emit editorAttached(editor);
}

platform::TextBox *Document::showEditor()
{
    if (!m_editor && m_provider)
        m_provider();
    return m_editor;
}

void Document::makeUntitled()
{
    m_path.clear();
    setCaption(m_product);
}

void Document::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    emit captionChanged(caption);
}

QString Document::titledCaption() const
{
    return m_path + QStringLiteral(" -") + m_product;
}

bool Document::isModified() const
{
    return TL::CheckFlag(m_editor) == 1;
}

void Document::setUnmodified()
{
    TL::SendFalseFlag(m_editor);
}

void Document::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}

bool Document::load(const QString &path, QWidget *owner, platform::DecodeReport *report)
{
    platform::TextBox *editor = showEditor();
    if (!editor || TL::OpenMyFiles(owner, editor, path, report) == 1)
        return false;
    m_path = path;
    return true;
}

} // namespace documents
