#include "ui/Layout.h"

namespace brenik::ui::layout {

namespace {

constexpr const char* kBases = "fraBasesDatos";
constexpr const char* kMod = "fraBDModelo";
constexpr const char* kAct = "fraBDActualizar";
constexpr const char* kOpciones = "fraOpciones";
constexpr const char* kAcciones = "fraAcciones";

using K = Kind;

const std::vector<Control> kControls = {
    // Tab "Comparar".
    {kBases, K::Frame, 0, nullptr, "Bases de Datos", {360, 630, 9135, 1155}, kPlain},
    {"Label1", K::Label, 0, kBases, "Modelo", {285, 330, 630, 225}, kPlain},
    {"cmbModelo", K::ComboBox, 0, kBases, nullptr, {1320, 240, 5535, 315}, kPlain},
    {"cmAbrirMod", K::Button, 0, kBases, nullptr, {6960, 240, 420, 315}, kPlain},
    {"Label2", K::Label, 0, kBases, "A Actualizar", {285, 720, 855, 225}, kPlain},
    {"cmbAct", K::ComboBox, 0, kBases, nullptr, {1320, 630, 5535, 315}, kPlain},
    {"cmAbrirAct", K::Button, 0, kBases, nullptr, {6960, 630, 420, 315}, kPlain},
    {"cmComparar", K::Button, 0, kBases, nullptr, {7800, 360, 1005, 555}, kPlain},
    {"txtDif", K::TextBox, 0, nullptr, nullptr, {360, 1950, 9135, 5100}, kMultiLine | kVScroll},
    {"cmCopiaDif", K::PictureButton, 0, nullptr, nullptr, {9540, 1950, 400, 375}, kPlain},
    // Stored inside the frame's area, where the frame covers them; shown beside the report.
    {"lblVerMod", K::Label, 0, nullptr, nullptr, {9540, 2400, 975, 480}, kRed | kWordWrap},
    {"lblVerAct", K::Label, 0, nullptr, nullptr, {9540, 2940, 975, 480}, kRed | kWordWrap},

    // Tab "Configuración".
    {kMod, K::Frame, 1, nullptr, "BD Modelo", {240, 480, 5055, 1935}, kPlain},
    {"Label6", K::Label, 1, kMod, "Tipo BD:", {360, 420, 735, 255}, kPlain},
    {"cmbTipoBDMod", K::ComboBox, 1, kMod, nullptr, {1080, 360, 1695, 315}, kPlain},
    {"Label5", K::Label, 1, kMod, "Servidor SQL Server:", {360, 750, 1575, 255}, kPlain},
    {"cmbServerMod", K::ComboBox, 1, kMod, nullptr, {2040, 690, 2175, 315}, kPlain},
    {"Label12", K::Label, 1, kMod, "Usuario", {360, 1080, 735, 255}, kPlain},
    {"txtUsuarioMod", K::TextBox, 1, kMod, nullptr, {960, 1050, 975, 285}, kPlain},
    {"Label13", K::Label, 1, kMod, "Password", {2040, 1080, 735, 255}, kPlain},
    {"txtPwdMod", K::TextBox, 1, kMod, nullptr, {2760, 1050, 1455, 285}, kPlain},
    {"cmCargaBDMod", K::Button, 1, kMod, nullptr, {2760, 1440, 1455, 375}, kPlain},

    {kAct, K::Frame, 1, nullptr, "BD a Actualizar", {5400, 480, 5055, 1935}, kPlain},
    {"Label3", K::Label, 1, kAct, "Tipo BD:", {360, 420, 735, 255}, kPlain},
    {"cmbTipoBDAct", K::ComboBox, 1, kAct, nullptr, {1080, 360, 1695, 315}, kPlain},
    {"Label4", K::Label, 1, kAct, "Servidor SQL Server:", {360, 750, 1575, 255}, kPlain},
    {"cmbServerAct", K::ComboBox, 1, kAct, nullptr, {2040, 690, 2175, 315}, kPlain},
    {"Label14", K::Label, 1, kAct, "Usuario", {360, 1080, 735, 255}, kPlain},
    {"txtUsuarioAct", K::TextBox, 1, kAct, nullptr, {960, 1050, 975, 285}, kPlain},
    {"Label15", K::Label, 1, kAct, "Password", {2040, 1080, 735, 255}, kPlain},
    {"txtPwdAct", K::TextBox, 1, kAct, nullptr, {2760, 1050, 1455, 285}, kPlain},
    {"cmCargaBDAct", K::Button, 1, kAct, nullptr, {2760, 1440, 1455, 375}, kPlain},

    {kOpciones, K::Frame, 1, nullptr, "Opciones", {240, 2520, 10215, 1815}, kPlain},
    {"chkOculta", K::CheckBox, 1, kOpciones, nullptr, {240, 360, 3510, 210}, kPlain},
    {"chkMSys", K::CheckBox, 1, kOpciones, nullptr, {240, 720, 3255, 210}, kPlain},
    {"chkMCeroSN", K::CheckBox, 1, kOpciones, nullptr, {240, 1080, 3255, 210}, kPlain},
    {"chkCambioNombre", K::CheckBox, 1, kOpciones, nullptr, {240, 1440, 3255, 210}, kPlain},
    {"chkIdxSN", K::CheckBox, 1, kOpciones, nullptr, {4200, 360, 3510, 210}, kPlain},
    {"chkIdxCeroSN", K::CheckBox, 1, kOpciones, nullptr, {4200, 720, 3255, 210}, kPlain},
    {"chkDef", K::CheckBox, 1, kOpciones, nullptr, {4200, 1080, 3975, 210}, kPlain},
    {"chkIdxElim", K::CheckBox, 1, kOpciones, nullptr, {4200, 1440, 2535, 210}, kPlain},
    {"chkRelElim", K::CheckBox, 1, kOpciones, nullptr, {7200, 1440, 2775, 210}, kPlain},

    {kAcciones, K::Frame, 1, nullptr, "Acciones", {240, 4440, 10215, 2415}, kPlain},
    {"Label7",
     K::Label,
     1,
     kAcciones,
     "Las acciones pueden suponer un cambio en la estructura de la base de datos. Se recomienda "
     "hacer copia de seguridad de la base de datos a Actualizar antes de comparar.",
     {240, 240, 8415, 495},
     kRed | kWordWrap},
    {"chkRepTableNew", K::CheckBox, 1, kAcciones, nullptr, {240, 840, 2100, 255}, kPlain},
    {"chkRepTableElim", K::CheckBox, 1, kAcciones, nullptr, {240, 1200, 2100, 255}, kPlain},
    {"chkRepFldNew", K::CheckBox, 1, kAcciones, nullptr, {2400, 840, 2295, 255}, kPlain},
    {"chkRepFldElim", K::CheckBox, 1, kAcciones, nullptr, {2400, 1200, 2295, 255}, kPlain},
    {"chkRepFldModif", K::CheckBox, 1, kAcciones, nullptr, {2400, 1560, 2415, 255}, kPlain},
    {"chkRepIdxNuevos", K::CheckBox, 1, kAcciones, nullptr, {4920, 840, 2295, 255}, kPlain},
    {"chkRepIdxElim", K::CheckBox, 1, kAcciones, nullptr, {4920, 1200, 2295, 255}, kPlain},
    {"chkRepIdxModif", K::CheckBox, 1, kAcciones, nullptr, {4920, 1560, 2415, 255}, kPlain},
    {"chkRepRelNuevas", K::CheckBox, 1, kAcciones, nullptr, {7440, 840, 2655, 255}, kPlain},
    {"chkRepRelElim", K::CheckBox, 1, kAcciones, nullptr, {7440, 1200, 2655, 255}, kPlain},
    {"chkRepRelModif", K::CheckBox, 1, kAcciones, nullptr, {7440, 1560, 2655, 255}, kPlain},
    {"chkRepDef", K::CheckBox, 1, kAcciones, nullptr, {240, 2040, 3255, 210}, kPlain},
    {"chkRepCeroSN", K::CheckBox, 1, kAcciones, nullptr, {3720, 2040, 1815, 255}, kPlain},

    // Tab "Errores".
    {"Label11",
     K::Label,
     2,
     nullptr,
     "Errores",
     {360, 720, 7335, 495},
     kCentered | kLargeFont | kBold},
    {"txtErr",
     K::TextBox,
     2,
     nullptr,
     nullptr,
     {360, 1440, 7335, 5415},
     kMultiLine | kHScroll | kVScroll},
    {"cmCopiarErr", K::PictureButton, 2, nullptr, nullptr, {7800, 1440, 400, 375}, kPlain},

    // Tab "EjecutaSQL".
    {"Label8", K::Label, 3, nullptr, "Ejecuta SQL", {600, 720, 7695, 495}, kCentered | kLargeFont},
    {"txtSQL",
     K::TextBox,
     3,
     nullptr,
     nullptr,
     {600, 1320, 7695, 2895},
     kMultiLine | kHScroll | kVScroll},
    {"Label9",
     K::Label,
     3,
     nullptr,
     "EjecutaSQL solo tiene efecto sobre la base de datos a Actualizar.",
     {600, 4320, 5535, 255},
     kRed},
    {"cmEjecutar", K::Button, 3, nullptr, nullptr, {6360, 4320, 1935, 375}, kPlain},
    {"Label10", K::Label, 3, nullptr, "Resultado:", {600, 4800, 1695, 255}, kPlain},
    {"txtResul", K::TextBox, 3, nullptr, nullptr, {600, 5040, 7695, 1095}, kMultiLine | kVScroll},
};

}  // namespace

const std::vector<Control>& controls() { return kControls; }

}  // namespace brenik::ui::layout
