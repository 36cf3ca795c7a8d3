#pragma once
// tnRefObject: a record that hangs on lists owned by others and deletes itself when it leaves the
// last of them; its list membership is its reference count. Records are always made with new.
// Kind codes of the library's records: 4 collision pair, 5 eye-head state, 52 posture,
// 2599 non-uniform scale.
class gList;

class tnRefObject {
public:
    explicit tnRefObject(short kind);
    // Takes the record off any list it is still on, without deleting it again.
    virtual ~tnRefObject();

    tnRefObject(const tnRefObject&) = delete;
    tnRefObject& operator=(const tnRefObject&) = delete;

    // Appends the record to each of count lists, remembering every one; a negative count, a null
    // array or a null list among them is refused with an error and the record attached to none.
    virtual void attach(gList*** lists, int count);
    // Appends the record to one list, remembered as its owner list; null is refused with an error.
    virtual void attach(gList** list);
    // Leaves the given list, or every list for null (or always, with detach behaviour 1); then
    // deletes itself unless kept or some remembered list still holds it. Do not touch the record
    // after a call that may have deleted it.
    virtual void detach(gList** list);

    // 0: a detach leaves only the given list; 1: any detach leaves every list.
    void set_detach_behavior(int behavior) { m_detachBehavior = behavior; }
    int getDetachBehavior() const { return m_detachBehavior; }
    short getKind() const { return m_kind; }
    // 12345 while the record lives, 0 once its destructor ran.
    short getValidity() const { return m_validity; }
    // While the keep flag is set the record never deletes itself.
    int getKeep() const { return m_keep; }
    void setKeep(int keep) { m_keep = keep; }

protected:
    // For a record that is on each of its lists at most once: leaving one then searches it from
    // both ends, so that the newest of many leaves as quickly as the oldest.
    void setListedOnce() { m_listedOnce = true; }

private:
    void leaveList(gList** list);
    void removeFrom(gList** list);
    void leaveAllLists();
    void leaveOwnerList();
    bool stillHeld() const;

    int m_detachBehavior;
    short m_validity;
    short m_kind;
    gList** m_ownerList;
    gList* m_lists;  // data: the gList** of the several-list attach
    int m_keep;
    bool m_listedOnce = false;
};
