// Answers match_dso by the model asked for, one identity per kind of answer.
(function () {
    return {
        match_dso: function (manufacturer, model) {
            if (model === "ExactCase")
                return manufacturer === "SelectionTest" ? 30 : -1;
            if (model === "ZERO")
                return 0;
            if (model === "NEGATIVE")
                return -5;
            if (model === "STRING")
                return "1000";
            if (model === "FRACTION")
                return 40.9;
            if (model === "CONSOLE") {
                console.log("asked for " + model);
                return 60;
            }
            if (model === "VISA") {
                VISA.write("*IDN?");
                return 1000;
            }
            if (model === "QBYTEARRAY")
                return QByteArray.createByteArray().size() + 1000;
            if (model === "THROWS")
                throw new Error("refused");
            return -1;
        }
    };
})()
