#pragma once

#include <QString>

// Texts of a document's modified state (panel 2 and TextForm::TextChange) and of the questions
// and warnings about unsaved work, shared by every window that reads or sets them.
namespace document_texts {
inline const QString kUnchanged = QStringLiteral("なし");
inline const QString kChanged = QStringLiteral("あり");
inline const QString kPanelChangedPrefix = QStringLiteral("変更:");
inline const QString kConfirmTitle = QStringLiteral("確認");
inline const QString kWarningTitle = QStringLiteral("警告");
inline const QString kPleaseSave = QStringLiteral("保存してください。");
inline const QString kPleaseSaveMessage = QStringLiteral("ドキュメントを保存してください。");
}  // namespace document_texts
