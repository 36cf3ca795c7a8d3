#pragma once
// The human part of a figure: its behaviours and controls.

class tnFigure;
class tnSmoothSkin;

// Human behaviours and post behaviours run only while this is not 0; 1 at load.
extern int doHumanBehaviors;

// Registers the human statements of the description language; run once by the start-up, after the
// motion keywords. 1.
int InitHumanParseTab();

// The human model that a figure with the standard body parts carries; owned by its figure.
class tnHuman {
public:
    // Makes the figure a human when it has the body parts of one; null for a null figure or one
    // that is no human. *ok (when given) is 1 unless a requested smooth skin failed.
    static tnHuman* initHuman(tnFigure* figure, int* ok = nullptr);

    // The settings of the balance passes: extra solver passes while a centre of mass still moves,
    // the movement (cm) below which they stop, and the distance the feet's balance point moves
    // before follow-feet balance holds again. Set by the start-up to {5, 1.0, 1.0}.
    struct BalanceSettings {
        int iterations;
        float tolerance;
        float reholdDistance;
    };
    static BalanceSettings balance;

    // Deletes a human (null accepted); 1.
    static int destroy(tnHuman* human);
    // The human's smooth skin; null while it has none.
    tnSmoothSkin* getSmoothSkin() const { return m_smoothSkin; }

protected:
    tnSmoothSkin* m_smoothSkin = nullptr;

    // A human is on the live-object registry while it exists, so that scripts can name it.
    tnHuman();
    tnHuman(const tnHuman&) = delete;
    tnHuman& operator=(const tnHuman&) = delete;
    // Humans are destroyed through the model, never by their holders.
    virtual ~tnHuman();
};
