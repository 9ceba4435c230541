#include "app/pages/model/prefs_model.h"

PrefsModel& PrefsModel::instance() {
    static PrefsModel model;
    return model;
}
