#pragma once
// Anthropometric scaling of a human to a stature and weight from a named database. The segmented
// scaler (tnAnthroScaleImp) and the smooth-skin scaler share this interface; both still answer
// "not scaled".
class tnHuman;
class tnSite;

// The built-in percentile tables: which table, and which column (1st, 5th, 50th, 95th, 99th).
enum ANTHRO_DATABASE : int { ANTHRO_DB_ANSUR = 0, ANTHRO_DB_OTHER = 1, ANTHRO_DB_TABLE2 = 2, ANTHRO_DB_TABLE3 = 3 };
enum ANTHRO_PERCENTILE : int {
    PERCENTILE_1 = 0,
    PERCENTILE_5 = 1,
    PERCENTILE_50 = 2,
    PERCENTILE_95 = 3,
    PERCENTILE_99 = 4
};

class tnAnthroScale {
public:
    enum ANTHRO_MSG : int { ANTHRO_OK = 0, ANTHRO_NOT_SCALED = 1 };

    virtual ~tnAnthroScale() = default;
    // The scaling of another human copied to this one.
    virtual bool copyAnthroscale(tnHuman* other) = 0;
    // Scales to the stature (cm) and weight, the anchor staying in place.
    virtual ANTHRO_MSG scaleHeightNweight(float height, float weight, tnSite* anchor) = 0;
};

// The scaler of a segmented human.
class tnAnthroScaleImp : public tnAnthroScale {
public:
    tnAnthroScaleImp(tnHuman* human, const char* database);
    bool copyAnthroscale(tnHuman* other) override;
    ANTHRO_MSG scaleHeightNweight(float height, float weight, tnSite* anchor) override;

    tnHuman* getHuman() const { return m_human; }

private:
    tnHuman* m_human;
};
