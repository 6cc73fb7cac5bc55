#pragma once
#include "app/file_dialog_panel.h"

#include <string>

class QCheckBox;
class QLineEdit;

// The save panel with a comment line (the sizes of what is about to be
// written) and, for callers that offer one, an option box that switches to
// an alternative comment.
class CFileDialogPlusComment : public CFileDialogPanel {
    Q_OBJECT
public:
    explicit CFileDialogPlusComment(int optionState, QWidget* parent = nullptr);

    // The comment, and the one the option box shows (empty: the comment).
    void SetComments(const std::string& comment, const std::string& alternative = std::string());
    void OnInitDialog() override;

    int GetOptionState() const { return m_optionState; }
    const std::string& GetComment() const { return m_comment; }
    const std::string& GetAlternativeComment() const { return m_alternative; }

    QLineEdit* CommentEdit() const { return m_edit; }
    QCheckBox* OptionBox() const { return m_option; }

private:
    void OnOptionClicked();

    QLineEdit* m_edit = nullptr;
    QCheckBox* m_option = nullptr;
    std::string m_comment;
    std::string m_alternative;
    int m_optionState;
};
