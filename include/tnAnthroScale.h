#pragma once
// Anthropometric scaling of a human to a stature and weight from a named database. The segmented
// scaler (tnAnthroScaleImp) and the smooth-skin scaler share this interface; both still answer
// "not scaled".
class tnHuman;
class tnSite;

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
