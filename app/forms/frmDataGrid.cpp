/*
 * Shows one table in a grid window. OpenTable gets a model from OpenGridTable, hands it to the
 * grid view and keeps it in datRS_, which owns it while the view only points at it. LetGoOfTable
 * closes the model's record set but leaves the model in place. ReadTableAgain then opens a fresh
 * model and swaps it in, putting the view back on the same first row, current row and column.
 * Resizing makes the grid fill the window unless the window, or the MDI sub-window holding it, is
 * minimised.
 */
#include "forms/frmDataGrid.h"

#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QTableView>
#include <algorithm>

#include "forms/GridTable.h"
#include "shell/modMerivox.h"
#include "models/DataGridModel.h"
#include "models/DataGridView.h"
#include "services/ErrorBoundary.h"

frmDataGrid::frmDataGrid(QWidget* parent) : QWidget(parent) {
    setObjectName("frmDataGrid");
    setAttribute(Qt::WA_DeleteOnClose);
    grdDataGrid_ = new DataGridView(this);
    grdDataGrid_->setObjectName("grdDataGrid");
    // Room for a few rows and columns at the least.
    const QFontMetrics metrics = fontMetrics();
    setMinimumSize(metrics.averageCharWidth() * 32, metrics.height() * 8);
    resize(480, 320);
}

frmDataGrid::~frmDataGrid() {
    // The grid lets go of the model before the model (and its record set) goes.
    grdDataGrid_->SetModel(nullptr);
}

bool frmDataGrid::OpenTable(const std::string& TableName, const std::string& Caption) {
    bool opened = false;
    Guarded("frmDataGrid:ShowTableData", [&] {
        // On failure the window is unloaded and false is returned, so the caller does not show it.
        datRS_ = OpenGridTable(TableName);
        if (!datRS_) {
            UnloadForm(this);
            return;
        }
        datRS_->setObjectName("datRS");
        grdDataGrid_->SetModel(datRS_.get());
        setWindowTitle(GridCaption(Caption, TableName));
        tableName_ = TableName;
        opened = true;
    });
    return opened;
}

void frmDataGrid::LetGoOfTable() {
    GuardedQuiet([this] {
        if (datRS_) datRS_->Recordset()->Close();
    });
}

void frmDataGrid::ReadTableAgain() {
    Guarded("frmDataGrid:ShowTableData", [this] {
        const int64_t first = grdDataGrid_->FirstRow(), current = grdDataGrid_->CurrentRow();
        const int column = grdDataGrid_->Table()->currentIndex().column();
        std::unique_ptr<DataGridModel> fresh = OpenGridTable(tableName_);
        if (!fresh) {
            UnloadForm(this);
            return;
        }
        fresh->setObjectName("datRS");
        // The view takes the fresh model before the move on the next line destroys the old one, so
        // it never points at a freed model.
        grdDataGrid_->SetModel(fresh.get());
        datRS_ = std::move(fresh);
        grdDataGrid_->ScrollToRow(first);
        // A current row below 0 means none, and nothing is restored; a current column of -1
        // becomes 0.
        if (current >= 0) grdDataGrid_->SetCurrentRow(current, std::max(column, 0));
    });
}

void frmDataGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Guarded("frmDataGrid.Form_Resize", [&] {
        auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
        bool minimised = sub ? sub->isMinimized() : isMinimized();
        if (!minimised) grdDataGrid_->setGeometry(0, 0, width(), height());
    });
}
