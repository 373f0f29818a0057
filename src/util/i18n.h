#pragma once
// The program's own texts go through gettext: _("...") marks and translates one, N_("...")
// only marks one that is translated later, C_("context", "...") gives a short text its
// context. The text domain (GETTEXT_PACKAGE) is set by the build; the catalogues are po/*.po,
// compiled at build time, and core/translations.h binds the domain to them.

#include <glib/gi18n-lib.h>
