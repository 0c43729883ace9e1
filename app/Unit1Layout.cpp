// The layout TFORM1 of the main window: the window's own properties, then its components in the
// order they are built, their settings and the wiring of the handled events.
#include "app/Unit1.h"

void ApplyLayout(TForm1& Form) {
    // Used twice, for the window and for the grid's titles. The negative Height asks for
    // characters 12 pixels high, not counting the extra line spacing.
    TFont font;
    font.Charset = SHIFTJIS_CHARSET;
    font.Color = clWindowText;
    font.Height = -12;
    font.Name = "ＭＳ Ｐゴシック";
    font.Style = 0;

    Form.Name = "Form1";
    Form.SetLeft(332);
    Form.SetTop(110);
    // With the system menu alone, the title bar offers no minimize or maximize button.
    Form.SetBorderIcons(biSystemMenu);
    Form.SetCaption("JET DB → Paradoxへエクスポート");
    Form.SetClientSize(555, 323);
    Form.SetColor(clBtnFace);
    Form.SetFont(font);
    Form.HorzScrollBarVisible = false;
    Form.VertScrollBarVisible = false;
    Form.OldCreateOrder = false;
    Form.SetPosition(poMainFormCenter);
    Form.Scaled = false;
    // The handlers hold the form by reference, so they must not be called after it is gone.
    Form.OnCreate = [&Form](TObject* Sender) { Form.FormCreate(Sender); };
    Form.OnClose = [&Form](TObject* Sender, TCloseAction& Action) {
        Form.FormClose(Sender, Action);
    };

    TPanel* Panel1 = Form.Panel1 = new TPanel(&Form);
    Panel1->Name = "Panel1";
    Panel1->SetParent(&Form);
    // These bounds already fit the client area, 416 + 139 = 555, so the alignment set next moves
    // nothing at the first showing.
    Panel1->SetBounds(416, 0, 139, 323);
    Panel1->SetAlign(alRight);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetTabOrder(0);

    TButton* Button1 = Form.Button1 = new TButton(&Form);
    Button1->Name = "Button1";
    Button1->SetParent(Panel1);
    Button1->SetBounds(10, 15, 120, 25);
    // The other two buttons keep the default left and top anchors. The panel's width stays 139, so
    // the right anchor holds this button in the same column as them.
    Button1->SetAnchors(akTop | akRight);
    Button1->SetCaption("表の全データ削除");
    Button1->SetTabOrder(0);
    Button1->OnClick = [&Form](TObject* Sender) { Form.Button1Click(Sender); };

    TButton* Button2 = Form.Button2 = new TButton(&Form);
    Button2->Name = "Button2";
    Button2->SetParent(Panel1);
    Button2->SetBounds(10, 40, 120, 25);
    Button2->SetCaption("実行");
    Button2->SetTabOrder(1);
    Button2->OnClick = [&Form](TObject* Sender) { Form.Button2Click(Sender); };

    TButton* Button3 = Form.Button3 = new TButton(&Form);
    Button3->Name = "Button3";
    Button3->SetParent(Panel1);
    Button3->SetBounds(10, 67, 120, 25);
    Button3->SetCaption("確認表示");
    Button3->SetTabOrder(2);
    Button3->OnClick = [&Form](TObject* Sender) { Form.Button3Click(Sender); };

    TDBGrid* DBGrid1 = Form.DBGrid1 = new TDBGrid(&Form);
    DBGrid1->Name = "DBGrid1";
    DBGrid1->SetParent(&Form);
    DBGrid1->SetBounds(0, 0, 416, 323);
    // Takes what the right-aligned panel leaves, which is the client width less 139.
    DBGrid1->SetAlign(alClient);
    // Counted among the form's direct children: the panel is 0, so its three buttons, numbered 0
    // to 2 within it, come before the grid.
    DBGrid1->SetTabOrder(1);
    DBGrid1->SetTitleFont(font);

    Form.ADOConnection1 = new TADOConnection(&Form);
    Form.ADOConnection1->Name = "ADOConnection1";

    Form.ADOQuery1 = new TADOQuery(&Form);
    Form.ADOQuery1->Name = "ADOQuery1";

    Form.DataSource1 = new TDataSource(&Form);
    Form.DataSource1->Name = "DataSource1";
    // Records reach the grid through this link and the one below: query, data source, grid. The
    // grid is connected last because the data source does not exist when the grid is built.
    Form.DataSource1->SetDataSet(Form.ADOQuery1);

    DBGrid1->SetDataSource(Form.DataSource1);
}
